export { default } from '../../settings/screens/HomeScreen';
