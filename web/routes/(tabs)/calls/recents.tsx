// Recent calls. The call-history screen comes with its own module; until then nothing of its own.
export default function RecentsPlaceholder() {
  return null;
}
