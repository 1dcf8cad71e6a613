// Stands in, in the web bundle, for the error-tracking SDK's session replay, canvas replay and
// feedback widget (metro.config.js maps those packages here). The program uses none of them, yet the
// browser SDK's entry imports all three, and every module of the bundle runs at start.
// The names are those the browser SDK imports; asking for one of the features fails loudly rather
// than leaving a feature that seems on and records nothing.

function omitted(feature: string): never {
  throw new Error(`${feature} is not part of this build (metro.config.js leaves it out of the bundle)`);
}

export const replayIntegration = (): never => omitted('Session replay');
export const replayCanvasIntegration = (): never => omitted('Canvas replay');
// No replay integration is installed, which is what the SDK's own getters say then.
export const getReplay = (): undefined => undefined;
export const getFeedback = (): undefined => undefined;
export const sendFeedback = (): never => omitted('The feedback widget');

// The browser SDK builds its two feedback integrations from this when its entry loads, so it must
// return a factory; only calling that factory asks for the widget.
export const buildFeedbackIntegration = (): (() => never) => () => omitted('The feedback widget');
export const feedbackModalIntegration = (): never => omitted('The feedback widget');
export const feedbackScreenshotIntegration = (): never => omitted('The feedback widget');
