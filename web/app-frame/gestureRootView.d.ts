// The gesture package's root view, imported by its own module in the root layout; its type is the one
// the package's index gives it.
declare module 'react-native-gesture-handler/lib/module/components/GestureHandlerRootView' {
  export { GestureHandlerRootView as default } from 'react-native-gesture-handler';
}
