// The themed component kit the screens are built from, one component per file.
export { Avatar } from './Avatar';
export { Badge, type BadgeVariant } from './Badge';
export { BottomSheet, type BottomSheetProps } from './BottomSheet';
export { Button, type ButtonProps } from './Button';
export { Card } from './Card';
export { ClearSearchButton } from './ClearSearchButton';
export { Divider } from './Divider';
export { EmptyState, RETRY_LABEL, type EmptyStateProps } from './EmptyState';
export { IconButton, type IconButtonProps } from './IconButton';
export { Input, type InputProps } from './Input';
export { KorvanetIcon } from './KorvanetIcon';
export { ListItem, type ListItemProps } from './ListItem';
export { ListSkeleton } from './ListSkeleton';
export { ScreenContainer } from './ScreenContainer';
export { SearchBar } from './SearchBar';
export { SheetCloseButton } from './SheetCloseButton';
export { TabNotice } from './TabNotice';
export { ThemedSwitch } from './ThemedSwitch';
