const { buildConfigPath, BUILD_CONFIG_MODULE } = require('./build-config-path');

module.exports = {
  preset: 'jest-expo/web',
  roots: ['<rootDir>'],
  testMatch: ['**/*.test.ts', '**/*.test.tsx'],
  testPathIgnorePatterns: ['/node_modules/', '/dist/', '/e2e/'],
  moduleNameMapper: {
    [`^${BUILD_CONFIG_MODULE}$`]: buildConfigPath(),
    // The icon set's react-native condition points at .mjs files; Jest takes its CommonJS build.
    '^lucide-react-native$': '<rootDir>/node_modules/lucide-react-native/dist/cjs/lucide-react-native.js',
  },
  // The preset's asset list has no WOFF2 (ui/fonts.ts): treat it like the other assets.
  transform: { '^.+\\.woff2$': require.resolve('jest-expo/src/preset/assetFileTransformer.js') },
  // The preset's list plus packages shipped as untranspiled ES modules.
  transformIgnorePatterns: [
    '/node_modules/(?!(.pnpm|react-native|@react-native|@react-native-community|expo|@expo|@expo-google-fonts|react-navigation|@react-navigation|@sentry/react-native|native-base|lucide-react-native|sip\\.js))',
    '/node_modules/react-native-reanimated/plugin/',
  ],
  setupFiles: ['<rootDir>/jest.setup.js'],
  // A deadline, not a measure: tests wait on events or fake timers, and a loaded or two-core machine
  // (the suite runs beside the end-to-end files) can take many seconds to render a screen.
  testTimeout: 60_000,
};
