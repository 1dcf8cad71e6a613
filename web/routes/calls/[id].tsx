import { CallDetailsScreen } from '../../history';

export default CallDetailsScreen;
