// Flags shared by the REST client and the token accessors. Kept apart so that
// setToken can clear them without an import cycle.
let sessionEnded = false;
let terminalRefresh = false;

export const isSessionEnded = (): boolean => sessionEnded;
export const markSessionEnded = (): void => {
  sessionEnded = true;
};
export const clearSessionEnded = (): void => {
  sessionEnded = false;
};

export const isTerminalRefresh = (): boolean => terminalRefresh;
export const setTerminalRefresh = (value: boolean): void => {
  terminalRefresh = value;
};
