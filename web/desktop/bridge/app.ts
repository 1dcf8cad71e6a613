import { invoke } from './core';

export const getVersion = () => invoke<string>('plugin:app|version');
