import { FollowUpsScreen } from '../../history';

export default FollowUpsScreen;
