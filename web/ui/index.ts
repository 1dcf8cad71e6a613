// Design system.
export * from './tokens';
export * from './ThemeProvider';
export * from './Text';
export * from './kit';
export * from './alerts';
export * from './hooks';
export * from './format';
