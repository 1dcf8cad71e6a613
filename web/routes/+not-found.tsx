// Paths without a route render nothing of their own; the session gate still moves a signed-out
// user to sign-in and a signed-in one to the tabs.
export default function NotFound() {
  return null;
}
