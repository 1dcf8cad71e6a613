// System-path hook for links opened from outside in mobile builds.
export { redirectSystemPath } from '../app-frame/systemPath';
