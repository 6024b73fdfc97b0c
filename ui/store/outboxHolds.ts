// Outbox messages that another window is sending: the main window's walk and retries leave
// them alone until that window's outcome arrives or the window is gone.
import type { Message } from '../model/types';

export const HOLD_LOOK_AFTER_MS = 90_000;
const sendFields = new Set(['folder', 'sendAt', 'sendAfter', 'sendError', 'sendDetail', 'sendAttempts']);

interface Hold {
  source: string;
  since: number;
}

export class OutboxHolds {
  private readonly holds = new Map<string, Hold>();

  /**
   * A message another window put (`fields`: what changed, absent for a new message): held while
   * it is due with no outcome yet, when the change was a send's; released once it carries one.
   */
  learn(message: Message, source: string, now: number, fields?: readonly string[]): void {
    const waiting = message.folder === 'outbox' && !message.sendAfter && !(message.sendAt && new Date(message.sendAt).getTime() > now);
    const sending = !fields || fields.some((f) => sendFields.has(f));
    if (waiting && sending) {
      const held = this.holds.get(message.id);
      this.holds.set(message.id, { source, since: held?.source === source ? held.since : now });
    } else if (!waiting) {
      this.holds.delete(message.id);
    }
  }

  release(id: string): void {
    this.holds.delete(id);
  }

  has(id: string): boolean {
    return this.holds.has(id);
  }

  get size(): number {
    return this.holds.size;
  }

  /**
   * Holds older than the look-after time are checked against the windows that exist; a hold
   * whose window is gone ends (its outcome will never come). Without a way to ask, it ends then.
   */
  async sweep(now: number, windowExists?: (label: string) => Promise<boolean>): Promise<void> {
    const asked = new Map<string, boolean>();
    for (const [id, hold] of [...this.holds]) {
      if (now - hold.since < HOLD_LOOK_AFTER_MS) continue;
      if (!windowExists) {
        this.holds.delete(id);
        continue;
      }
      if (!asked.has(hold.source)) asked.set(hold.source, await windowExists(hold.source).catch(() => false));
      if (!asked.get(hold.source) && this.holds.get(id) === hold) this.holds.delete(id);
    }
  }
}
