// The parts of the mailbox records the views read. The model's records satisfy
// these shapes structurally, so pure view helpers stay testable without a store.

export type Priority = 'low' | 'normal' | 'high' | 'urgent';
export type EnvelopeSize = 'sm' | 'wide' | 'tall' | 'lg';

export interface PersonShape {
  name: string;
  email: string;
  hue: number;
}

export interface AttachmentShape {
  id: string;
  name: string;
  kind: string;
  size?: number;
  preview?: string;
  scan?: { level: string } | null;
}

export interface MessageShape {
  id: string;
  accountId: string;
  threadId: string;
  from: PersonShape;
  to?: PersonShape[];
  cc?: PersonShape[];
  replyTo?: PersonShape[];
  subject: string;
  preview: string;
  body: string[];
  date: string;
  unread: boolean;
  starred: boolean;
  priority: Priority;
  folder: string;
  labels: string[];
  attachments: AttachmentShape[];
  isNewsletter: boolean;
  invite?: unknown;
  trashedAt?: string;
  boxId?: string;
  bundleId?: string;
  stamps?: string[];
  dispatch?: 'reply' | 'reply-all' | 'forward';
  trackingBlocked?: number;
  boardLane?: string;
}

export interface LabelShape {
  id: string;
  name: string;
  color: string;
}

export interface BoxShape {
  id: string;
  name: string;
  accountId?: string;
  at?: { x: number; y: number } | null;
}

export interface StampShape {
  id: string;
  name: string;
  motif: string;
  builtin: boolean;
  enabled: boolean;
}

export interface MotifShape {
  id: string;
  name: string;
  icon: string;
  tone: string;
}

export interface RuleShape {
  id: string;
  enabled: boolean;
  conditions: { field: string; op: string; value: string }[];
  actions: { kind: string; value?: string }[];
}

export interface AccountShape {
  id: string;
  name: string;
  email: string;
  color: string;
}

export interface ContactShape {
  id: string;
  name: string;
  email: string;
}

export interface EventShape {
  linkedMessageId?: string;
}

export interface MailboxShape {
  accounts: AccountShape[];
  messages: MessageShape[];
  labels: LabelShape[];
  boxes?: BoxShape[];
  stamps: StampShape[];
  motifs?: MotifShape[];
  rules: RuleShape[];
  contacts: ContactShape[];
  events: EventShape[];
}
