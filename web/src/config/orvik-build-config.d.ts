// The virtual module that metro.config.js and jest.config.js map to the deployment file.
declare module 'orvik-build-config' {
  const value: Record<string, unknown>;
  export default value;
}
