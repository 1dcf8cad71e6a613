jest.mock('../../frame', () => require('../../testing/frameStandIn').frameStandIn());
jest.mock('@react-native-community/netinfo', () => ({ addEventListener: jest.fn(() => () => undefined) }));

import React from 'react';

import { renderDom } from '../../../ui/testing/testDom';
import { resetStandIn } from '../../testing/frameStandIn';
import type { SmsMessage } from '../../types';
import { MessageBubble } from './MessageBubble';

const message = (extra: Partial<SmsMessage>): SmsMessage =>
  ({
    id: 'm1',
    conversationId: 'c',
    direction: 'inbound',
    from: '+15125550123',
    to: '+15125550100',
    body: '',
    status: 'delivered',
    createdAt: '2026-01-05T10:00:00Z',
    media_urls: [],
    isInternalNote: false,
    mentions: [],
    sentBy: null,
    ...extra,
  }) as SmsMessage;

beforeEach(resetStandIn);

describe('MessageBubble', () => {
  it('draws a body that looks like markup as plain text', async () => {
    const body = '<img src=x onerror="window.__pwned=1"><b>bold</b>';
    const r = await renderDom(<MessageBubble message={message({ body })} />);
    expect(r.container.querySelector('img')).toBeNull();
    expect(r.container.querySelector('b')).toBeNull();
    expect(r.container.textContent).toContain(body);
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
    r.unmount();
  });

  it('shows a non-web media address as a file row, never as an image or link', async () => {
    const open = jest.spyOn(window, 'open').mockImplementation(() => null);
    const r = await renderDom(
      <MessageBubble message={message({ media_urls: ['javascript:alert(1)//x.png', 'https://m.test/a/PHOTO.PNG?sig=1'] })} />,
    );
    expect(r.container.querySelectorAll('img')).toHaveLength(1);
    expect(r.container.querySelector('img')!.getAttribute('src')).toBe('https://m.test/a/PHOTO.PNG?sig=1');
    await r.click(r.byLabel('Attachment x.png'));
    expect(open).not.toHaveBeenCalled();
    open.mockRestore();
    r.unmount();
  });

  it('never shows a note as failed, and offers retry details for a failed text', async () => {
    const note = await renderDom(
      <MessageBubble message={message({ direction: 'outbound', isInternalNote: true, status: 'failed', body: 'n' })} />,
    );
    expect(note.byText('Not delivered · tap for options')).toBeNull();
    expect(note.byText('Internal note')).not.toBeNull();
    note.unmount();
    const failed = await renderDom(
      <MessageBubble message={message({ direction: 'outbound', status: 'undelivered', body: 'x' })} onRetry={() => undefined} />,
    );
    expect(failed.byText('Not delivered · tap for options')).not.toBeNull();
    failed.unmount();
  });
});
