// After full screen: what was held back is shown as one summary or as its own cards.
import { translate } from '../i18n/lookup';
import type { Settings } from '../model/types';
import { languageOfSettings, noticeStyleOf, type Notice } from './notice';
import type { QueuedArrival } from './quietQueue';
import { routeNotice, type NoticeServices } from './route';

export interface ResumePlan {
  mode: 'none' | 'resume' | 'summary';
  count: number;
  shown: number;
}

export const RESUME_DELAY_MS = 8_000;
export const RESUME_STEP_MS = 1_200;
export const POLL_MS = 3_000;
export const POLL_JITTER_MS = 600;
export const RESUME_SHOWN_MAX = 3;

export function resumePlanFor(mode: string, held: number): ResumePlan {
  if (held <= 0) return { mode: 'none', count: 0, shown: 0 };
  if (mode === 'drop') return { mode: 'none', count: held, shown: 0 };
  if (mode === 'resume') {
    const shown = Math.min(held, RESUME_SHOWN_MAX);
    return shown === held ? { mode: 'resume', count: held, shown } : { mode: 'summary', count: held, shown: 0 };
  }
  return { mode: 'summary', count: held, shown: 0 };
}

export function summaryNotice(input: {
  count: number;
  senders: readonly string[];
  settings: Settings;
  title: string;
  preview: string;
  key?: string;
  now?: number;
}): Notice {
  return {
    notice: { ...noticeStyleOf(input.settings), preview: true },
    content: {
      key: input.key ?? `summary-${input.now ?? Date.now()}`,
      kind: 'summary',
      messageId: null,
      sender: input.senders.join(' · '),
      subject: input.title,
      preview: input.preview,
      hue: null,
      count: input.count,
    },
  };
}

const quiet = new Set(['fullscreen', 'busy', 'presentation']);

export interface QuietResumeDeps {
  settings(): Settings | null;
  take(): QueuedArrival[];
  /** How many arrivals are held now. */
  heldCount(): number;
  services: NoticeServices;
  random?: () => number;
}

/**
 * Polls the presence only while arrivals are held for full screen (with nothing held there is
 * nothing to show, so an idle program reads nothing); 8 s after the user is back, shows what was
 * held. `update` starts or stops it as the settings or the held arrivals change.
 */
export function createQuietResume(deps: QuietResumeDeps) {
  let poll: ReturnType<typeof setTimeout> | null = null;
  let resume: ReturnType<typeof setTimeout> | null = null;
  let wasQuiet = false;
  let running = false;

  const wanted = () => {
    const settings = deps.settings();
    return !!settings?.notifyArrivals && !!settings.notifyQuietFullscreen;
  };

  const cancelResume = () => {
    if (resume) clearTimeout(resume);
    resume = null;
  };

  const show = (notice: Notice, settings: Settings) => {
    void routeNotice(notice, settings, deps.services).then((answer) => {
      if (answer !== 'desktop') deps.services.stack.push(notice, Math.max(1, settings.notifyStack));
    });
  };

  function fire() {
    resume = null;
    const settings = deps.settings();
    if (!settings) return;
    const held = deps.take();
    stopWhenNothingHeld();
    const plan = resumePlanFor(settings.notifyResume, held.length);
    const language = languageOfSettings(settings);
    if (plan.mode === 'summary') {
      const senders = [...new Set(held.map((h) => h.sender))].slice(0, 3);
      const title = translate(language, plan.count === 1 ? 'notify.summaryOne' : 'notify.summaryMany', { n: plan.count });
      const now = deps.services.now();
      show(summaryNotice({ count: plan.count, senders, settings, title, preview: translate(language, 'notify.summaryHint'), key: `summary-${now}` }), settings);
    } else if (plan.mode === 'resume') {
      held.slice(0, plan.shown).forEach((arrival, i) => {
        const later = (run: () => void) => (i === 0 ? run() : setTimeout(run, i * RESUME_STEP_MS));
        later(() => {
          const current = deps.settings() ?? settings;
          const title = arrival.subject || translate(languageOfSettings(current), 'notify.noSubject');
          show(
            summaryNotice({
              count: 1,
              senders: arrival.sender.trim() ? [arrival.sender] : [],
              settings: current,
              title,
              preview: '',
              key: `resume-${arrival.id}-${i}`,
            }),
            current,
          );
        });
      });
    }
  }

  function stopWhenNothingHeld() {
    if (deps.heldCount() > 0 || resume) return;
    running = false;
    wasQuiet = false;
    if (poll) clearTimeout(poll);
    poll = null;
  }

  async function tick() {
    poll = null;
    stopWhenNothingHeld();
    if (!running) return;
    const presence = await deps.services.readPresence().catch(() => null);
    if (!running) return;
    if (presence && quiet.has(presence.state)) {
      wasQuiet = true;
      cancelResume();
    } else if (presence && wasQuiet) {
      wasQuiet = false;
      cancelResume();
      resume = setTimeout(fire, RESUME_DELAY_MS);
    }
    poll = setTimeout(() => void tick(), POLL_MS + (deps.random ?? Math.random)() * POLL_JITTER_MS);
  }

  return {
    /**
     * Runs while arrivals are on, quiet in full screen and something is held; stops when quiet mode
     * is turned off (held ones stay held) or when what was held has been shown.
     */
    update() {
      if (!wanted()) {
        running = false;
        if (poll) clearTimeout(poll);
        poll = null;
        cancelResume();
        wasQuiet = false;
        return;
      }
      if (running || deps.heldCount() === 0) return;
      running = true;
      // Arrivals are held only while the user is away in full screen.
      wasQuiet = true;
      poll = setTimeout(() => void tick(), 0);
    },
  };
}
