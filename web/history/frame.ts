// The history module's way to its neighbours' pure rules (labels, caller display, formatting).
// They come straight from their telephony files, so rule modules and their tests stay free of the SIP stack.
export { formatCallEndpoint, formatCallType, formatForwardedFrom, formatTransferNote } from '../telephony/callRecordLabels';
export { buildCallerDisplay, callerNameProvenance, matchesCallerSearch, type CallerDisplay } from '../telephony/callerId/callerDisplay';
export { formatPhone, parseTimeValue, relativeTime } from '../ui/format';
