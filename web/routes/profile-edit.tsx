export { default } from '../settings/screens/ProfileEditScreen';
