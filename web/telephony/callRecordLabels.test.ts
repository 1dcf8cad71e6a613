import { formatCallEndpoint } from './callRecordLabels';

describe('call-record labels', () => {
  it.each([
    ['acme-1001', {}, '1001'],
    ['voice_agent', { ulvoAgentName: 'Iris' }, 'Ulvo AI Agent: Iris'],
    ['route_mode_toggle', {}, 'Day / Night Mode'],
    ['ivr_main_menu', {}, 'IVR Main Menu'],
    ['', {}, '—'],
  ])('formatCallEndpoint(%p)', (token, opts, out) => {
    expect(formatCallEndpoint(token, opts)).toBe(out);
  });
});
