// The build line under the sign-in form and in More: app version, runtime version and update.
export function versionLine(version: string, runtimeVersion: unknown, updateId: unknown): string {
  const rt = typeof runtimeVersion === 'string' && runtimeVersion ? runtimeVersion : '0.0';
  const update = typeof updateId === 'string' && updateId ? updateId.slice(0, 8) : 'embedded';
  return `v${version} (rt ${rt}) · ${update}`;
}
