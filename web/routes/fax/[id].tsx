import { FaxDetailScreen } from '../../history';

export default FaxDetailScreen;
