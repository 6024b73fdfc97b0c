// The in-memory demonstration server: answers like a mail source, can be slowed down,
// made to fail, and lets a test deliver new mail. It never touches the database; a copy
// of its mailbox is mirrored in the window's session storage so that a reload finds it.
import type { Account, Mailbox, Message, PendingOp } from '../model/types';
import { applyOps, tallyOps } from '../replica/ops';
import type { AccountAlert, Failure, MailTransport, SendOutcome, TransportStats } from '../replica/transport';
import { normalizeMailbox } from '../model/mailbox';
import { newMessage } from '../model/messageRecord';

export const fakeOrigin = 'servidor de prueba en memoria';
export const fakeOriginStorageKey = 'pelmora.fake-origin.v1';
export type FakeFailure = Failure | 'none';

const failures: readonly string[] = ['fetch', 'push', 'send', 'token', 'all'];
export const asFailure = (value: unknown): FakeFailure => (typeof value === 'string' && failures.includes(value) ? (value as FakeFailure) : 'none');

export function cloneMailbox(mailbox: Mailbox): Mailbox {
  try {
    return structuredClone(mailbox);
  } catch {
    return JSON.parse(JSON.stringify(mailbox)) as Mailbox;
  }
}

/** The minimal form a simulated account test reads. */
export interface ProbeFormLike {
  auth: 'password' | 'oauth';
  password: string;
  email: string;
  imap: { host: string; port: number; username: string };
  smtp: { host: string; port: number; username: string };
  pop3: { host: string; port: number; username: string };
}

export interface ProbeOutcome {
  protocol: string;
  ok: boolean;
  key: string;
  code: string;
  detail?: string;
}

export interface FakeOptions {
  latency?: number;
  failure?: FakeFailure;
  seed?: () => Mailbox | Promise<Mailbox>;
  storage?: Storage | null;
}

function sessionStorageOrNull(): Storage | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
}

export function deliveredMessage(n: number, now = new Date()): Message {
  const number = String(n).padStart(4, '0');
  return newMessage({
    id: `remote-${number}`,
    accountId: 'acc-work',
    threadId: `th-remote-${number}`,
    from: { id: 'c-origen@entrega.example', name: 'Servidor de prueba', email: 'origen@entrega.example', hue: 152 },
    subject: 'Llegó un correo del origen',
    preview: 'El servidor entregó este mensaje por su cuenta…',
    body: ['El servidor entregó este mensaje por su cuenta, sin que nadie lo pidiera.'],
    date: now.toISOString(),
    unread: true,
  });
}

export class FakeTransport implements MailTransport {
  readonly kind = 'fake' as const;
  readonly origin = fakeOrigin;
  readonly simulated = true;
  private mailbox: Mailbox | null = null;
  private readonly watchers = new Set<(mailbox: Mailbox) => void>();
  private readonly alertWatchers = new Set<(alerts: AccountAlert[]) => void>();
  private counters: TransportStats = { fetches: 0, pushes: 0, resets: 0 };
  private failure: FakeFailure;
  private readonly latency: number;
  private delivered = 0;
  private alert: AccountAlert | null = null;
  private readonly seed: () => Mailbox | Promise<Mailbox>;
  private readonly storage: Storage | null;

  constructor(options: FakeOptions = {}) {
    this.latency = options.latency && options.latency > 0 ? options.latency : 0;
    this.failure = options.failure ?? 'none';
    // The server keeps the sample as a first load completes it (box owners and seen marks),
    // so that every later load finds the same parts and nothing looks changed.
    // The sample's people and letters come in their own file: a window on a real mailbox never loads them.
    this.seed = options.seed ?? (async () => normalizeMailbox((await import('./sample')).sampleMailbox()));
    this.storage = options.storage === undefined ? sessionStorageOrNull() : options.storage;
  }

  private mirror(mailbox: Mailbox) {
    try {
      this.storage?.setItem(fakeOriginStorageKey, JSON.stringify(mailbox));
    } catch {
      // full or refused: the server works from memory only
    }
  }

  /** The mailbox as kept, read or seeded first; changes read it again after this, with no await between. */
  private async remember(): Promise<Mailbox> {
    if (this.mailbox) return this.mailbox;
    try {
      const text = this.storage?.getItem(fakeOriginStorageKey);
      if (text) this.mailbox = JSON.parse(text) as Mailbox;
    } catch {
      this.mailbox = null;
    }
    if (!this.mailbox) {
      const seeded = await this.seed();
      // a call that overlapped this one may have seeded or changed it meanwhile
      if (!this.mailbox) {
        this.mailbox = seeded;
        this.mirror(seeded);
      }
    }
    return this.mailbox;
  }

  private async wait() {
    if (this.latency > 0) await new Promise((resolve) => setTimeout(resolve, this.latency));
  }

  private fails(name: 'fetch' | 'push' | 'send') {
    return this.failure === name || this.failure === 'all';
  }

  private raise(name: 'fetch' | 'push' | 'send'): never {
    throw new Error(`El origen no respondió (${name})`);
  }

  private tellAlerts() {
    const list = this.alerts();
    for (const listener of this.alertWatchers) listener(list);
  }

  private async raiseTokenAlert(when: 'fetch' | 'send') {
    const accountId = (await this.remember()).accounts[0]?.id ?? 'acc-work';
    if (this.alert && this.alert.accountId === accountId && this.alert.when === when) return;
    this.alert = { accountId, code: 'oauth', detail: 'el proveedor revocó el permiso de este buzón', when, at: new Date().toISOString() };
    this.tellAlerts();
  }

  async peek() {
    return this.mailbox;
  }

  async fetch() {
    this.counters.fetches++;
    await this.wait();
    if (this.failure === 'token') {
      await this.raiseTokenAlert('fetch');
      return cloneMailbox(await this.remember());
    }
    if (this.fails('fetch')) this.raise('fetch');
    if (this.alert) {
      this.alert = null;
      this.tellAlerts();
    }
    return cloneMailbox(await this.remember());
  }

  async push(ops: readonly PendingOp[]) {
    if (ops.length === 0) return;
    this.counters.pushes++;
    await this.wait();
    if (this.fails('push')) this.raise('push');
    await this.remember();
    const current = this.mailbox!;
    this.counters.lastPush = tallyOps(current, ops);
    this.mailbox = applyOps(cloneMailbox(current), ops);
    this.mirror(this.mailbox);
  }

  async send(message: Message, account: Account): Promise<SendOutcome> {
    await this.wait();
    if (this.failure === 'token') {
      await this.raiseTokenAlert('send');
      return { ok: false, code: 'oauth', detail: `SMTP · ${account.email}: el permiso dejó de servir` };
    }
    if (this.fails('send')) return { ok: false, code: 'unreachable', detail: 'El origen no respondió (send)' };
    return { ok: true, detail: `SMTP · ${account.email} · ${message.id}` };
  }

  private tellWatchers(mailbox: Mailbox) {
    for (const listener of this.watchers) listener(cloneMailbox(mailbox));
  }

  async reset() {
    this.counters.resets++;
    await this.wait();
    if (this.fails('fetch')) this.raise('fetch');
    const seeded = await this.seed();
    this.mailbox = seeded;
    this.mirror(seeded);
    this.tellWatchers(seeded);
    return cloneMailbox(seeded);
  }

  async deliver(fields: Partial<Message> = {}) {
    await this.wait();
    if (this.fails('fetch')) this.raise('fetch');
    this.delivered++;
    await this.remember();
    const current = this.mailbox!;
    const next = { ...current, messages: [{ ...deliveredMessage(this.delivered), ...fields }, ...current.messages] };
    this.mailbox = next;
    this.mirror(next);
    this.tellWatchers(next);
    return cloneMailbox(next);
  }

  async testAccount(form: ProbeFormLike, protocol: 'imap' | 'smtp' | 'pop3'): Promise<ProbeOutcome> {
    await this.wait();
    if (this.fails('fetch')) this.raise('fetch');
    const server = protocol === 'pop3' ? form.pop3 : protocol === 'smtp' ? form.smtp : form.imap;
    const address = `${server.host}:${server.port}`;
    const upper = protocol.toUpperCase();
    if (form.auth === 'oauth') return { protocol, ok: false, key: 'account.test.oauth', code: 'oauth', detail: `${upper} · ${address}` };
    if (server.host.includes('.') && form.password.length < 4) {
      return { protocol, ok: false, key: 'account.test.auth', code: 'auth', detail: `${upper} · ${server.username || address}` };
    }
    if (server.host.includes('.')) return { protocol, ok: true, key: 'account.test.ok', code: 'ok', detail: address };
    return { protocol, ok: false, key: 'account.test.unreachable', code: 'unreachable', detail: address };
  }

  watch(listener: (mailbox: Mailbox) => void) {
    this.watchers.add(listener);
    return () => {
      this.watchers.delete(listener);
    };
  }

  alerts(): AccountAlert[] {
    return this.alert ? [{ ...this.alert }] : [];
  }

  watchAlerts(listener: (alerts: AccountAlert[]) => void) {
    this.alertWatchers.add(listener);
    return () => {
      this.alertWatchers.delete(listener);
    };
  }

  clearAlert(accountId: string) {
    if (this.alert?.accountId === accountId) {
      this.alert = null;
      this.tellAlerts();
    }
  }

  stats(): TransportStats {
    return { ...this.counters, ...(this.counters.lastPush ? { lastPush: { ...this.counters.lastPush } } : {}) };
  }

  failNext(failure: string) {
    this.failure = asFailure(failure);
  }
}
