// Async Storage's own in-memory mock stands in for web storage in unit tests.
jest.mock('@react-native-async-storage/async-storage', () => require('@react-native-async-storage/async-storage/jest/async-storage-mock'));

// waitFor polls for a real event: its deadline (the library's own is one second) is for a hang, so a
// loaded or two-core machine meets it. Only the config module: the library's index would register its
// cleanup here, before the test framework is up.
require('@testing-library/react-native/build/config').configure({ asyncUtilTimeout: 30_000 });
