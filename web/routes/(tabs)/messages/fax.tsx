import { FaxListScreen } from '../../../history';

export default FaxListScreen;
