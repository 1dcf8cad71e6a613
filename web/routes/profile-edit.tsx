// Profile. This route has no screen yet and renders nothing of its own.
export default function Placeholder() {
  return null;
}
