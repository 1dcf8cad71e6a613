import { invoke } from './core';

export const relaunch = () => invoke('plugin:process|restart');
