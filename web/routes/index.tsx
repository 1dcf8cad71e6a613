export { default } from '../session/screens/StartScreen';
