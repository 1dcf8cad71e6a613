import { RecentsScreen } from '../../../history';

export default RecentsScreen;
