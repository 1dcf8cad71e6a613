// Window operations of the shell (current window: "main").
import { invoke } from './core';

const label = 'main';
export const show = () => invoke('plugin:window|show', { label });
export const unminimize = () => invoke('plugin:window|unminimize', { label });
export const setFocus = () => invoke('plugin:window|set_focus', { label });
export const minimize = () => invoke('plugin:window|minimize', { label });
export const close = () => invoke('plugin:window|close', { label });
