import type { MailStats } from '../../model/mailStats';
import type { EnvelopeSize, MessageShape } from '../shapes';

export type WeightReason = 'unread' | 'urgent' | 'high' | 'starred' | 'invite' | 'media' | 'docs' | 'thread' | 'routine';

export interface EnvelopeWeight {
  size: EnvelopeSize;
  score: number;
  reasons: WeightReason[];
}

export interface WeightInputs {
  threadCount: number;
  senderAffinity: number;
  focus: boolean;
}

type WeightMessage = Pick<MessageShape, 'unread' | 'priority' | 'starred' | 'invite' | 'attachments' | 'isNewsletter'>;

const isMedia = (kind: string) => kind === 'image' || kind === 'video';

/** How much an envelope matters, and so how large it is drawn. */
export function envelopeWeight(message: WeightMessage, inputs: WeightInputs): EnvelopeWeight {
  const reasons: WeightReason[] = [];
  let score = 0;
  if (message.unread) {
    score += 2;
    reasons.push('unread');
  }
  if (message.priority === 'urgent') {
    score += 3;
    reasons.push('urgent');
  } else if (message.priority === 'high') {
    score += 1.5;
    reasons.push('high');
  }
  if (message.starred) {
    score += 1;
    reasons.push('starred');
  }
  const invite = Boolean(message.invite);
  if (invite) {
    score += 2.5;
    reasons.push('invite');
  }
  const media = message.attachments.some((a) => isMedia(a.kind));
  if (media) {
    score += 2;
    reasons.push('media');
  } else if (message.attachments.length > 0) {
    score += 1;
    reasons.push('docs');
  }
  const threadCount = Math.max(1, inputs.threadCount || 1);
  if (threadCount >= 3) {
    score += 1.5;
    reasons.push('thread');
  }
  score -= (inputs.senderAffinity || 0) * 1.2;
  if (message.isNewsletter) {
    score -= 1.5;
    reasons.push('routine');
  }
  if (inputs.focus && (message.unread || message.priority !== 'low')) score += 0.75;

  let size: EnvelopeSize;
  if (invite) size = 'wide';
  else if (score >= 6) size = 'lg';
  else if (media || score >= 4.5) size = 'wide';
  else if (threadCount >= 3 && score >= 3) size = 'tall';
  else size = 'sm';
  if (message.isNewsletter || (score < 0 && size !== 'sm')) size = 'sm';

  return { size, score: Math.round(score * 100) / 100, reasons };
}

type SizedMessage = WeightMessage & Pick<MessageShape, 'threadId' | 'from'>;

/**
 * An envelope's size on the desk and in a box: the chosen size, or for "auto" (or none) its
 * weight's, with its thread's length and its sender's share over the whole mailbox.
 */
export function deskEnvelopeSize(message: SizedMessage, focus: boolean, stats: MailStats, chosen?: EnvelopeSize | 'auto'): EnvelopeSize {
  if (chosen && chosen !== 'auto') return chosen;
  return envelopeWeight(message, {
    threadCount: stats.threadCount(message.threadId) ?? 1,
    senderAffinity: stats.senderShare(message.from.email.toLowerCase()) ?? 0,
    focus,
  }).size;
}
