// Sending from the conversation: the send, the send-error dialog with "Continue from", and the
// retry of a failed message.
import { useQueryClient } from '@tanstack/react-query';
import { useRouter } from 'expo-router';
import { useCallback, useRef, useState } from 'react';

import { confirmAlert, infoAlert, optionsAlert } from '../../../ui/alerts';
import { removeFromThread, type ThreadData } from '../../cachePatches';
import { retireMessage } from '../../retiredMessages';
import { newIdempotencyKey } from '../../idempotency';
import { smsKeys } from '../../queries/keys';
import { usePhoneAccess } from '../../queries/conversations';
import { useSendMessage } from '../../queries/messages';
import { conversationBusinessNumber, describeSendFromNumber, eligibleSendFromNumbers } from '../../sendFrom';
import { gateRetry, getSmsErrorInfo, isSendNumberUnavailable, retryIdempotencyKey } from '../../sendErrors';
import type { OutgoingMedia, SmsMessage } from '../../types';

export function useSendFlow(o: {
  id: string;
  contactPhone: string | null;
  title: string;
  /** A retry has started. */
  onResent?: () => void;
  /** A retried message went through. */
  onRetried?: (message: SmsMessage) => void;
}) {
  const { onResent, onRetried } = o;
  const router = useRouter();
  const qc = useQueryClient();
  const { mutateAsync: sendAsync } = useSendMessage();
  const access = usePhoneAccess();
  // Each send answers on its own promise: the mutation's per-call callbacks reach only the latest
  // call, so a send that fails while a later one (a retry) is under way would lose its dialog.
  const inFlight = useRef(0);
  const [sending, setSending] = useState(0);
  const track = useCallback(
    (vars: Parameters<typeof sendAsync>[0], onError: (error: unknown) => void, onSent?: () => void) => {
      inFlight.current += 1;
      setSending(inFlight.current);
      sendAsync(vars)
        .then(onSent, onError)
        .finally(() => {
          inFlight.current -= 1;
          setSending(inFlight.current);
        });
    },
    [sendAsync],
  );

  const showError = useCallback(
    (error: unknown, endpoint: string, body: string, isNote: boolean) => {
      const { title, message } = getSmsErrorInfo(error, { conversationId: o.id, endpoint });
      const candidates =
        !isNote && isSendNumberUnavailable(error) ? eligibleSendFromNumbers(access.data?.phones, conversationBusinessNumber(o.id)) : [];
      const contact = o.contactPhone;
      if (candidates.length === 0 || !contact) return infoAlert(title, message);
      const go = (fromId: string) => router.push({ pathname: '/new-message', params: { to: contact, from: fromId, body } } as never);
      const errorText = error instanceof Error ? error.message : message;
      if (candidates.length === 1) {
        const d = describeSendFromNumber(candidates[0]);
        return confirmAlert({
          title,
          message: `${errorText}\n\nContinue from ${d}?`,
          confirmText: `Continue from ${d}`,
          cancelText: 'Not now',
          onConfirm: () => go(candidates[0].id),
        });
      }
      optionsAlert({
        title,
        message: `${errorText}\n\nChoose which of your numbers to continue from.`,
        options: [
          ...candidates.map((p) => ({ text: `Continue from ${describeSendFromNumber(p)}`, onPress: () => go(p.id) })),
          { text: 'Not now', style: 'cancel' },
        ],
      });
    },
    [o.id, o.contactPhone, access.data, router],
  );

  /**
   * Sends the composer's text and images; on failure `restore` gets the text back with the key of the
   * send, which the failed message keeps for its retry.
   */
  const sendNew = useCallback(
    (text: string, images: OutgoingMedia[], isNote: boolean, mentions: string[], restore: (text: string, sendKey: string) => void) => {
      const idempotencyKey = newIdempotencyKey();
      track(
        {
          conversationId: o.id,
          body: text || undefined,
          media: images.length ? images : undefined,
          isInternalNote: isNote || undefined,
          mentions: isNote && mentions.length ? mentions : undefined,
          idempotencyKey,
        },
        (error) => {
          showError(error, 'conversation-send', text, isNote);
          if (text) restore(text, idempotencyKey);
        },
      );
    },
    [track, o.id, showError],
  );

  const retry = useCallback(
    (m: SmsMessage) => {
      gateRetry(m, o.title === '…' ? null : o.title, {
        confirm: (c) => confirmAlert({ ...c, onConfirm: c.onConfirm }),
        performRetry: () => {
          const images = m.localMedia && m.localMedia.length ? m.localMedia : undefined;
          if (!images && m.media_urls?.length) {
            infoAlert(
              'Attachments not included',
              'The original attachment could not be re-attached automatically. Please re-attach it and send again.',
            );
            if (!m.body) return;
          }
          retireMessage(o.id, m.id);
          qc.setQueryData<ThreadData>(smsKeys.thread(o.id), (d) => removeFromThread(d, m.id));
          const note = m.isInternalNote === true;
          track(
            {
              conversationId: o.id,
              body: m.body || undefined,
              media: images,
              idempotencyKey: retryIdempotencyKey(m, newIdempotencyKey),
              ...(note ? { isInternalNote: true, mentions: m.mentions?.length ? m.mentions : undefined } : {}),
            },
            (error) => showError(error, 'retry', m.body ?? '', note),
            () => onRetried?.(m),
          );
          onResent?.();
        },
      });
    },
    [o.id, o.title, qc, track, showError, onResent, onRetried],
  );

  return { sendNew, retry, isSending: sending > 0 };
}
