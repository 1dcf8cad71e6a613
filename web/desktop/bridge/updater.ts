import { invoke } from './core';

export const check = () => invoke<unknown>('plugin:updater|check');
export const download = (args: Record<string, unknown>) => invoke<unknown>('plugin:updater|download', args);
export const install = (args: Record<string, unknown>) => invoke<unknown>('plugin:updater|install', args);
