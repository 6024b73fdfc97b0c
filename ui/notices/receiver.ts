// What a notice window's page does with the cards it receives: each key once (the last 24
// remembered), and the first cards after the window appears shown together.
type Payload = Record<string, unknown>;

export const REMEMBERED_KEYS = 24;

export class NoticeReceiver {
  private keys: string[] = [];
  private batching = true;
  private batch: Payload[] = [];
  private flushPending = false;

  constructor(
    private readonly show: (payload: Payload) => void,
    private readonly schedule: (flush: () => void) => void,
    private readonly batchFirst = true,
  ) {}

  receive(payload: Payload): void {
    const key = typeof payload.key === 'string' ? payload.key : '';
    if (this.keys.includes(key)) return;
    this.keys.push(key);
    if (this.keys.length > REMEMBERED_KEYS) this.keys.shift();
    if (!this.batchFirst || !this.batching) {
      this.show(payload);
      return;
    }
    this.batch.push(payload);
    if (this.flushPending) return;
    this.flushPending = true;
    this.schedule(() => this.flush());
  }

  private flush(): void {
    if (!this.flushPending) return;
    this.flushPending = false;
    this.batching = false;
    const batch = this.batch;
    this.batch = [];
    // Each shown card goes in front, so the first received is shown last.
    for (const payload of batch.reverse()) this.show(payload);
  }

  /** After the last card went: forget the keys and batch again. */
  reset(): void {
    this.keys = [];
    this.batching = true;
  }
}

/** After two animation frames or 160 ms, whichever comes first. */
export function afterFirstPaint(flush: () => void): void {
  let done = false;
  const go = () => {
    if (done) return;
    done = true;
    flush();
  };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => requestAnimationFrame(go));
  setTimeout(go, 160);
}
