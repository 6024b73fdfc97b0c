// The main window's duties' clock: one timeout to the earliest moment a duty comes due, set
// again whenever the mailbox changes. While time can make nothing due it holds no timer at all.
import { nextMailDutyAt } from '../model/duties';
import type { Mailbox } from '../model/types';

/** A long wait is cut short: timers stand still while the machine sleeps and ignore clock changes. */
export const DUTY_LONGEST_WAIT_MS = 600_000;
/** Something already due is looked at after this pause, so a duty that cannot clear it never spins. */
export const DUTY_SOONEST_MS = 1_000;

export interface DutySource {
  mailbox(): Mailbox | null;
  noticedTrash(): readonly string[];
  /** The reminder duty's next moment before `until` (`until` itself while a later one may come), or null when none can. */
  reminderDueAt(now: number, until: number): number | null;
}

interface ReminderLook {
  events: Mailbox['events'];
  settings: Mailbox['settings'];
  at: number | null;
}

export class DutyClock {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private firesAt = 0;
  private running = false;
  // The reminders' answer holds until a run, a change of the events or settings, or `remindersChanged`.
  private reminders: ReminderLook | null = null;

  constructor(
    private readonly run: () => void,
    private readonly source: DutySource,
  ) {}

  /** The earliest moment (ms) a duty comes due, possibly past; null when none can. */
  nextDue(now: number): number | null {
    const mailbox = this.source.mailbox();
    if (!mailbox) return null;
    const mail = nextMailDutyAt(mailbox, now, new Set(this.source.noticedTrash()));
    const held = this.reminders;
    const reminder =
      held && held.events === mailbox.events && held.settings === mailbox.settings
        ? held.at
        : this.remember(mailbox, this.source.reminderDueAt(now, now + DUTY_LONGEST_WAIT_MS));
    if (mail === null) return reminder;
    return reminder === null ? mail : Math.min(mail, reminder);
  }

  /** Sets the timeout for the next due moment, or drops it when nothing can come due. */
  arm(): void {
    // Changes a run makes are looked at once it is over.
    if (this.running) return;
    const now = Date.now();
    const next = this.nextDue(now);
    if (next === null) return this.stop();
    const at = next <= now ? now + DUTY_SOONEST_MS : Math.min(next, now + DUTY_LONGEST_WAIT_MS);
    if (this.timer && this.firesAt === at) return;
    this.stop();
    this.firesAt = at;
    this.timer = setTimeout(() => this.fire(), at - now);
  }

  /** The reminder engine changed outside a run (a snooze): its next moment is looked up again. */
  remindersChanged(): void {
    this.reminders = null;
    this.arm();
  }

  stop(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  private fire(): void {
    this.timer = null;
    this.running = true;
    try {
      this.run();
    } finally {
      this.running = false;
      this.reminders = null;
    }
    this.arm();
  }

  private remember(mailbox: Mailbox, at: number | null): number | null {
    this.reminders = { events: mailbox.events, settings: mailbox.settings, at };
    return at;
  }
}
