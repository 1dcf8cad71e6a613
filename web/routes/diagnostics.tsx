export { default } from '../settings/screens/DiagnosticsScreen';
