// Notification operations of the shell; notifications carry a title and a body only.
import { invoke } from './core';

export const isPermissionGranted = () => invoke<boolean | null>('plugin:notification|is_permission_granted');
export const requestPermission = () => invoke<string>('plugin:notification|request_permission');
export const sendNotification = (options: { title: string; body: string }) =>
  invoke('plugin:notification|notify', { options: { title: options.title, body: options.body } });
