// Whether a call's insights are still being produced (the details screen polls while they are).
import type { CallInsights } from './types';

export const isInsightsInProgress = (insights: Pick<CallInsights, 'status'> | undefined): boolean =>
  insights?.status === 'pending' || insights?.status === 'processing';
