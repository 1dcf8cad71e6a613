// Messages top tabs. Until the tab strip exists the child route renders alone.
import { Slot } from 'expo-router';

export default function MessagesLayout() {
  return <Slot />;
}
