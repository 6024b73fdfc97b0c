// The records of the mailbox. Plain JSON values, never changed in place: an
// operation builds new records and hands unchanged ones on as the same value.
import type { Settings } from './settings';

export type { Settings, ManualHoliday, PaletteOverrides } from './settings';

/** ISO 8601 time in UTC with milliseconds and "Z". */
export type IsoTime = string;
/** CSS colour: "#rrggbb" or "var(--name)". */
export type Colour = string;

export type Provider = 'imap' | 'pop3' | 'gmail' | 'local';
export type Security = 'tls' | 'starttls' | 'none';

export interface AccountServer {
  host: string;
  port: number;
  security: Security;
  username: string;
}

export interface AccountOAuth {
  provider: 'google' | 'microsoft';
  clientId: string;
  tenant?: string;
}

export interface CheckEntry {
  ok: boolean;
  code: string;
  detail?: string;
}

/** UIDs a folder's server listed but did not deliver: the folder's cursor stays below them. */
export interface SyncGap {
  folder: string;
  uidValidity: number;
  uids: number[];
}

export interface AccountCheck {
  at: IsoTime;
  imap?: CheckEntry;
  smtp?: CheckEntry;
  pop3?: CheckEntry;
}

export interface Account {
  id: string;
  name: string;
  email: string;
  provider: Provider;
  color: Colour;
  fromName: string;
  servers?: { imap: AccountServer; smtp: AccountServer; pop3?: AccountServer };
  credentialRef?: string;
  auth?: 'oauth';
  oauth?: AccountOAuth;
  check?: AccountCheck;
  /** Kept by the mail transport alone, like a message's server copies. */
  syncGaps?: SyncGap[];
}

export interface Person {
  id: string;
  name: string;
  email: string;
  hue: number;
}

export interface RemoteRef {
  folder: string;
  uid: number;
  uidValidity: number;
  inbox?: boolean;
}

export type AttachmentKind = 'pdf' | 'image' | 'video' | 'audio' | 'calendar' | 'doc' | 'sheet' | 'slide' | 'archive' | 'other';

export type ScanLevel = 'clean' | 'threat' | 'unknown';
export type ScanEngine = 'amsi' | 'clamav' | 'api' | 'none';

export interface ScanVerdict {
  level: ScanLevel;
  engine: ScanEngine;
  threat?: string;
  detail?: string;
}

export interface StoredScan extends ScanVerdict {
  at: IsoTime;
}

export interface Attachment {
  id: string;
  name: string;
  mime: string;
  size: number;
  kind: AttachmentKind;
  preview?: string;
  file?: string;
  meta?: string;
  scan?: StoredScan;
}

export interface InlinePart {
  id: string;
  name: string;
  mime: string;
  size: number;
  data: string;
  width?: 25 | 50 | 75 | 100;
}

export interface Quote {
  text: string;
  html?: string;
  from: string;
  at: string;
  subject: string;
}

export type ReplyKind = 'reply' | 'reply-all' | 'forward';

export interface ReplyRef {
  id: string;
  kind: ReplyKind;
}

export interface MessageInvite {
  title: string;
  start: string;
  end: string;
  location: string;
  ics?: string;
}

export interface PgpBlock {
  armored: string;
  detached: string | null;
}

export interface PgpStatus {
  state: string;
  signer: string | null;
  keyId: string | null;
  fingerprint: string | null;
  method: string | null;
  detail: string | null;
}

export type Priority = 'low' | 'normal' | 'high' | 'urgent';
export type Folder = 'inbox' | 'archive' | 'trash' | 'spam' | 'sent' | 'drafts' | 'outbox' | 'snoozed' | 'box';
export type BoardLane = 'pending' | 'to-reply' | 'archived';

export interface Message {
  id: string;
  accountId: string;
  threadId: string;
  from: Person;
  to: Person[];
  cc: Person[];
  bcc: Person[];
  replyTo?: Person[];
  subject: string;
  preview: string;
  body: string[];
  html?: string;
  date: IsoTime;
  unread: boolean;
  starred: boolean;
  priority: Priority;
  folder: Folder;
  labels: string[];
  attachments: Attachment[];
  inline?: InlinePart[];
  boardLane: BoardLane;
  trackingBlocked: number;
  isNewsletter: boolean;
  bundleId?: string;
  stamps?: string[];
  boxId?: string;
  dispatch?: ReplyKind;
  snoozedUntil?: IsoTime;
  trashedAt?: IsoTime;
  sendAt?: IsoTime;
  sendAfter?: IsoTime;
  sendError?: string;
  sendDetail?: string;
  sendAttempts?: number;
  draftReply?: ReplyRef;
  quote?: Quote;
  invite?: MessageInvite;
  pgp?: PgpBlock;
  signature?: PgpStatus;
  remote?: RemoteRef;
  remotes?: RemoteRef[];
  remoteMessageId?: string;
  /** A reply's thread as it leaves: the parent's Message-ID, and the chain that ends with it. */
  thread?: { inReplyTo: string; references: string[] };
}

export interface Label {
  id: string;
  name: string;
  color: Colour;
  source?: 'server';
}

export type BundleKind = 'newsletter' | 'invoice' | 'travel' | 'order' | 'social';

export interface Bundle {
  id: string;
  name: string;
  kind: BundleKind;
}

export type BoxToneId = 'kraft' | 'canela' | 'ocre' | 'oliva' | 'ladrillo' | 'oficina';
export type BoxLabelStyleId = 'clasica' | 'maquina' | 'manuscrita' | 'ficha' | 'sello';
export type EnvelopeSize = 'auto' | 'sm' | 'wide' | 'tall' | 'lg';

export interface BoxTone {
  id: BoxToneId;
  labelKey: string;
  cardboard: Colour;
  lid: Colour;
  tag: Colour;
  tagInk: Colour;
}

export interface BoxLabelStyle {
  id: BoxLabelStyleId;
  labelKey: string;
}

export interface Point {
  x: number;
  y: number;
}

export interface Box {
  id: string;
  name: string;
  tone: BoxToneId;
  labelStyle: BoxLabelStyleId;
  accountId?: string;
  at: Point;
  seenAt: IsoTime;
  envelopeSize?: EnvelopeSize;
  tint?: boolean;
}

export type RuleField = 'from' | 'subject' | 'to' | 'folder' | 'has-attachment' | 'newsletter' | 'label' | 'thread';
export type RuleOp = 'contains' | 'equals' | 'is';
export type RuleActionKind = 'move' | 'label' | 'mark-read' | 'star' | 'archive' | 'snooze' | 'stamp' | 'mute' | 'notify' | 'block-remote' | 'allow-remote';

export interface RuleCondition {
  field: RuleField;
  op: RuleOp;
  value: string;
}

export interface RuleAction {
  kind: RuleActionKind;
  value?: string;
}

export interface Rule {
  id: string;
  name: string;
  enabled: boolean;
  conditions: RuleCondition[];
  actions: RuleAction[];
}

export interface Stamp {
  id: string;
  name: string;
  motif: string;
  builtin: boolean;
  enabled: boolean;
  match?: RuleCondition;
}

export type MotifToneId = 'wax' | 'wax-deep' | 'airmail' | 'brass' | 'calendar' | 'ink';

export interface Motif {
  id: string;
  name: string;
  icon: string;
  tone: string;
}

export interface Signature {
  id: string;
  name: string;
  body: string;
  accountId?: string;
  inline?: InlinePart[];
  isDefault: boolean;
  appendOnReply: boolean;
}

export interface Template {
  id: string;
  name: string;
  subject: string;
  body: string;
}

export interface Recurrence {
  freq: 'daily' | 'weekly' | 'monthly' | 'yearly';
  interval: number;
  byWeekday?: number[];
  until?: string;
  count?: number;
  exceptions?: string[];
}

export interface MeetingLink {
  provider: 'teams' | 'zoom' | 'meet' | 'webex' | 'jitsi' | 'other';
  url: string;
  code?: string;
}

export type EventStatus = 'accepted' | 'invited' | 'tentative' | 'declined';

export interface Event {
  id: string;
  accountId: string;
  title: string;
  start: IsoTime;
  end: IsoTime;
  allDay: boolean;
  location?: string;
  description?: string;
  descriptionHtml?: string;
  descriptionImages?: InlinePart[];
  attachments?: Attachment[];
  attendees: Person[];
  optionalAttendees?: Person[];
  organizer?: Person;
  tint: Colour;
  icon?: string;
  importance?: Priority;
  recurrence?: Recurrence;
  reminders?: number[];
  reminder?: number;
  status: EventStatus;
  meeting?: MeetingLink;
  linkedMessageId?: string;
  icsUid?: string;
  sequence?: number;
  /** The start of the series occurrence this event replaces (same UID), when it was edited alone. */
  recurrenceId?: IsoTime;
  invitedAt?: IsoTime;
  createdAt?: IsoTime;
  updatedAt?: IsoTime;
}

export interface ContactEmail {
  label: string;
  email: string;
}

export interface ContactPhone {
  label: string;
  number: string;
}

export interface ContactAddress {
  label: string;
  street?: string;
  city?: string;
  region?: string;
  postalCode?: string;
  country?: string;
}

export interface Contact {
  id: string;
  name: string;
  email: string;
  hue: number;
  updatedAt?: IsoTime;
  firstName?: string;
  middleName?: string;
  lastName?: string;
  title?: string;
  suffix?: string;
  nickname?: string;
  phonetic?: string;
  photo?: string;
  birthday?: string;
  anniversary?: string;
  website?: string;
  company?: string;
  jobTitle?: string;
  department?: string;
  office?: string;
  assistant?: string;
  notes?: string;
  emails?: ContactEmail[];
  phones?: ContactPhone[];
  addresses?: ContactAddress[];
  categories?: string[];
  favorite?: true;
}

/** The whole local state of a window, in the field order the database uses. */
export interface Mailbox {
  accounts: Account[];
  contacts: Contact[];
  messages: Message[];
  labels: Label[];
  bundles: Bundle[];
  events: Event[];
  rules: Rule[];
  stamps: Stamp[];
  signatures?: Signature[];
  templates?: Template[];
  motifs?: Motif[];
  boxes?: Box[];
  settings: Settings;
}

/** A mailbox after `normalizeMailbox`: the optional lists are always there. */
export type NormalMailbox = Mailbox & Required<Pick<Mailbox, 'signatures' | 'templates' | 'motifs' | 'boxes'>>;

// Compose model kept by the drafts operation.
export interface DraftAttachment {
  name: string;
  size: number;
  kind: AttachmentKind;
  mime: string;
  sourceId?: string;
  data?: string;
}

export interface Draft {
  id?: string;
  accountId: string;
  to: string;
  cc: string;
  bcc: string;
  subject: string;
  body: string;
  attachments: DraftAttachment[];
  inline: InlinePart[];
  inReplyTo?: ReplyRef;
  quote?: Quote;
  /** The chosen time of a scheduled send. */
  sendAt?: string;
}

/** A change waiting to reach the servers. */
export type PendingOp =
  /** `local`: only fields no server keeps changed; written to this computer, never sent. */
  | { kind: 'put'; message: Message; local?: true }
  /** `local`: its account left the mailbox; it leaves this computer only. */
  | { kind: 'drop'; id: string; local?: true }
  | { kind: 'meta'; fields: Partial<Omit<Mailbox, 'messages'>> };
