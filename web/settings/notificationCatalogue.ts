// The catalogue of notification types, in the order the screen lists them: category, severity,
// audience, label and description. The type names are also the `type` of push payloads.

export type NotificationCategory = 'plorn' | 'vorn' | 'ulvo' | 'tickets' | 'billing' | 'account' | 'system' | 'sales';
export type NotificationSeverity = 'info' | 'warning' | 'critical';
export type NotificationAudience = 'self' | 'org_all_active' | 'org_owners' | 'org_billing' | 'org_tendlc_managers' | (string & {});

export interface NotificationTypeInfo {
  category: NotificationCategory;
  severity: NotificationSeverity;
  audience: NotificationAudience;
  label: string;
  description: string;
}

/** Section titles in display order; sales is catalogued but never shown. */
export const CATEGORY_TITLES: Record<NotificationCategory, string> = {
  plorn: 'Plorn (SMS)',
  vorn: 'Vorn (Voice)',
  ulvo: 'Ulvo (AI)',
  tickets: 'Tickets',
  billing: 'Billing',
  account: 'Account',
  system: 'System',
  sales: 'Sales',
};
export const SHOWN_CATEGORIES: readonly NotificationCategory[] = ['plorn', 'vorn', 'ulvo', 'tickets', 'billing', 'account', 'system'];

const t = (
  category: NotificationCategory,
  severity: NotificationSeverity,
  audience: NotificationAudience,
  label: string,
  description: string,
): NotificationTypeInfo => ({ category, severity, audience, label, description });

// Sales types are never shown: they carry their type name as label.
const sales = (type: string): NotificationTypeInfo => t('sales', 'info', 'self', type, '');

export const NOTIFICATION_TYPES: Readonly<Record<string, NotificationTypeInfo>> = {
  'plorn.inbound_1to1': t('plorn', 'info', 'self', 'New SMS (1-to-1 conversation)', 'A direct inbound message from a customer.'),
  'plorn.inbound_campaign_reply': t('plorn', 'info', 'self', 'Campaign reply', 'A customer replied to a campaign you own.'),
  'plorn.send_failed': t('plorn', 'warning', 'self', 'SMS delivery failed', 'A message you sent could not be delivered by the carrier.'),
  'plorn.opt_out': t('plorn', 'info', 'org_owners', 'Contact opted out (STOP)', 'A contact replied STOP / unsubscribed.'),
  'plorn.campaign_completed': t('plorn', 'info', 'self', 'Campaign completed', 'A campaign in your org finished sending.'),
  'plorn.campaign_failed': t('plorn', 'critical', 'org_owners', 'Campaign failed', 'A campaign in your org could not complete.'),
  'plorn.limit_warning': t(
    'plorn',
    'warning',
    'org_billing',
    'Message limit warning',
    'Org messaging usage hit 80% or 100% of the plan limit.',
  ),
  'plorn.tendlc_status_change': t(
    'plorn',
    'warning',
    'org_tendlc_managers',
    '10DLC registration status change',
    'Your 10DLC brand or campaign status changed, or a number became ready to send.',
  ),
  'plorn.conversation_assigned': t(
    'plorn',
    'info',
    'self',
    'Conversation assigned to me',
    'A teammate assigned an SMS conversation to you.',
  ),
  'plorn.mention': t('plorn', 'info', 'self', 'Mentioned in a note', 'A teammate @mentioned you in an internal note.'),
  'plorn.sla_breach': t(
    'plorn',
    'warning',
    'self',
    'SLA breach — first response overdue',
    'A shared-inbox conversation breached its first-response SLA.',
  ),
  'vorn.missed_call': t('vorn', 'info', 'self', 'Missed call', 'You missed an inbound call routed to your extension.'),
  'vorn.voicemail_received': t('vorn', 'info', 'self', 'New voicemail', 'A caller left you a voicemail.'),
  'vorn.voicemail_transcribed': t(
    'vorn',
    'info',
    'self',
    'Voicemail transcription ready',
    'A voicemail has been transcribed and is ready to read.',
  ),
  'vorn.fax_received': t('vorn', 'info', 'self', 'Fax received', 'An inbound fax arrived on a number you are assigned to.'),
  'vorn.fax_receive_failed': t('vorn', 'warning', 'self', 'Fax failed to arrive', 'An inbound fax was answered but could not be received.'),
  'vorn.fax_sent': t('vorn', 'info', 'self', 'Fax delivered', 'An outbound fax completed successfully.'),
  'vorn.fax_send_failed': t(
    'vorn',
    'warning',
    'self',
    'Fax failed to send',
    'An outbound fax could not be delivered. Outbound faxes are not retried.',
  ),
  'vorn.recording_ready': t('vorn', 'info', 'self', 'Call recording ready', 'A recorded call is processed and available to play back.'),
  'vorn.e911_issue': t(
    'vorn',
    'critical',
    'org_owners',
    'E911 location issue',
    'An extension is missing a valid registered location for 911.',
  ),
  'vorn.park_timeout': t('vorn', 'warning', 'self', 'Parked call timed out', 'A call you parked has been waiting and was returned.'),
  'vorn.number_health_degraded': t(
    'vorn',
    'warning',
    'org_owners',
    'Caller Health degraded',
    'A phone number’s outbound Caller Health dropped into the amber or red band.',
  ),
  'ulvo.negative_sentiment': t(
    'ulvo',
    'warning',
    'org_owners',
    'Negative sentiment detected',
    'A live or recently completed call scored as negative.',
  ),
  'ulvo.escalation': t('ulvo', 'critical', 'org_owners', 'Voice agent escalated', 'The AI voice agent escalated a call to a human.'),
  'ulvo.summary_ready': t('ulvo', 'info', 'self', 'Call summary ready', 'An AI-generated summary is available for one of your calls.'),
  'tickets.assigned': t('tickets', 'info', 'self', 'Ticket assigned to me', 'A ticket was assigned to you.'),
  'tickets.customer_replied': t('tickets', 'info', 'self', 'Customer replied to ticket', 'A customer replied on a ticket you own.'),
  'tickets.new_in_queue': t('tickets', 'info', 'self', 'New ticket in my queue', 'A new ticket landed in a queue you watch.'),
  'tickets.sla_breach': t(
    'tickets',
    'warning',
    'self',
    'SLA breached on my ticket',
    'A ticket you own (or in a queue you are a member of) has breached its SLA target.',
  ),
  'tickets.sla_warning': t(
    'tickets',
    'warning',
    'self',
    'SLA deadline approaching on my ticket',
    'A ticket you own (or in a queue you are a member of) is close to its SLA deadline.',
  ),
  'tickets.escalated': t('tickets', 'critical', 'self', 'Ticket escalated to me', 'A ticket was escalated to you.'),
  'tickets.meeting_request': t(
    'tickets',
    'info',
    'self',
    'New meeting request assigned to me',
    'A visitor booked a self-service meeting and it was assigned to you to confirm.',
  ),
  'tickets.rule_notification': t(
    'tickets',
    'info',
    'self',
    'Ticket automation notification',
    'A ticketing automation rule sent you a notification about a ticket.',
  ),
  'billing.invoice_paid': t('billing', 'info', 'org_billing', 'Invoice paid', 'An invoice was successfully paid.'),
  'billing.invoice_failed': t('billing', 'critical', 'org_billing', 'Invoice payment failed', 'An invoice payment was declined.'),
  'billing.account_past_due': t(
    'billing',
    'critical',
    'org_billing',
    'Account past due',
    'One or more invoices are past due (consolidated account-level notice).',
  ),
  'billing.payment_refunded': t('billing', 'info', 'org_billing', 'Payment refunded', 'A payment was refunded to your card.'),
  'billing.payment_hold_released': t(
    'billing',
    'info',
    'org_billing',
    'Card hold released',
    'A temporary card authorization was released without charging you.',
  ),
  'billing.card_expiring': t('billing', 'warning', 'org_billing', 'Card expiring soon', 'A payment method on file is about to expire.'),
  'billing.default_card_switched': t(
    'billing',
    'info',
    'org_billing',
    'Default card switched',
    'Your default card expired, so another card on file is now used for automatic payments.',
  ),
  'billing.usage_threshold': t(
    'billing',
    'warning',
    'org_billing',
    'Usage threshold hit',
    'Org metered usage hit 80% or 100% of plan allowance.',
  ),
  'billing.ulvo_low_balance': t(
    'billing',
    'warning',
    'org_billing',
    'Ulvo credits running low',
    'Your Ulvo AI credit balance is below your top-up threshold.',
  ),
  'billing.ulvo_credits_exhausted': t(
    'billing',
    'critical',
    'org_billing',
    'Ulvo credits exhausted — AI features paused',
    'Your Ulvo AI credit balance is depleted; AI features are paused until you top up.',
  ),
  'billing.ulvo_spend_limit_reached': t(
    'billing',
    'warning',
    'org_billing',
    'Ulvo monthly spend limit reached',
    'This month’s prepaid Ulvo spend limit was reached; prepaid drawdown is paused until you raise it.',
  ),
  'billing.ulvo_auto_reload_capped': t(
    'billing',
    'critical',
    'org_billing',
    'Ulvo auto-reload stopped — monthly limit reached',
    'Auto-reload hit its monthly limit and has stopped; top up manually to keep AI features running.',
  ),
  'billing.subscription_changed': t(
    'billing',
    'info',
    'org_billing',
    'Subscription changed',
    'Subscription state (renewed / paused / canceled) changed.',
  ),
  'billing.port_in_succeeded': t('billing', 'info', 'org_owners', 'Number ported in', 'A port-in completed successfully.'),
  'billing.port_in_failed': t('billing', 'critical', 'org_owners', 'Port-in failed', 'A port-in could not be completed.'),
  'account.user_joined': t('account', 'info', 'org_owners', 'New user joined org', 'A new user accepted an invite to your org.'),
  'account.role_changed': t('account', 'info', 'self', 'My role changed', 'An admin changed your role in the org.'),
  'account.security_new_device': t('account', 'warning', 'self', 'New device login', 'A login was detected from an unrecognized device.'),
  'account.security_2fa_changed': t(
    'account',
    'warning',
    'self',
    '2FA settings changed',
    'Your two-factor authentication setup was modified.',
  ),
  'system.maintenance_scheduled': t('system', 'info', 'org_all_active', 'Scheduled maintenance', 'Planned maintenance window announced.'),
  'system.service_degradation': t(
    'system',
    'critical',
    'org_all_active',
    'Service degradation',
    'A platform service is degraded or impacted.',
  ),
  'system.stray_numbers_found': t(
    'system',
    'warning',
    'self',
    'Carrier inventory mismatch',
    'Weekly carrier reconciliation found stray or orphaned phone numbers (platform admins only).',
  ),
  'system.port_issue': t(
    'system',
    'warning',
    'self',
    'Port request needs attention',
    'A port request hit an issue (rejection, delay, exception, or supplement requested) that the porting desk should act on.',
  ),
  'system.port_status_changed': t(
    'system',
    'info',
    'self',
    'Port request status changed',
    'A port request reached a milestone (FOC received, completed, or cancelled).',
  ),
  'system.testimonial_submitted': t(
    'system',
    'info',
    'self',
    'New customer testimonial',
    'A customer submitted a verified testimonial awaiting review for publishing.',
  ),
  'system.plorn_sms_stop_changed': t(
    'system',
    'warning',
    'self',
    'Plorn global SMS stop changed',
    'The platform-wide stop on Plorn campaign and drip SMS was engaged or lifted.',
  ),
  'system.plorn_campaign_alert': t(
    'system',
    'warning',
    'self',
    'Plorn campaign needs attention',
    'A running Plorn campaign crossed an opt-out, failure-rate or 10DLC-rejection alert threshold.',
  ),
  'system.fraud_hold': t('system', 'warning', 'self', 'Fraud hold placed', 'A new account was held for review before it can add numbers.'),
  'system.fraud_review': t(
    'system',
    'warning',
    'self',
    'Fraud review opened',
    'An account was flagged for a staff fraud or send-limit review.',
  ),
  'system.fraud_review_report': t(
    'system',
    'warning',
    'self',
    'Fraud review report ready',
    'An automated investigation finished for an account under fraud or send-limit review.',
  ),
  'sales.quote_opened': sales('sales.quote_opened'),
  'sales.quote_french_requested': sales('sales.quote_french_requested'),
  'partner.referral_clicked': sales('partner.referral_clicked'),
  'partner.quote_viewed': sales('partner.quote_viewed'),
  'partner.port_status_changed': sales('partner.port_status_changed'),
};

export const NOTIFICATION_TYPE_LIST: readonly string[] = Object.keys(NOTIFICATION_TYPES);
