// What the data screens tell the user after an import, a restore or an export.
import { countedKey, type I18n, type Translate } from '../../i18n';
import { formatCount } from '../../i18n/text';
import { importProblemKey, importProblemText } from '../../import/texts';
import type { ImportResult } from '../../import/types';
import type { Toast } from '../../store/port';
import type { BackupProblem } from '../../data/backupFile';

type ToastSpec = Omit<Toast, 'id'>;

/** The toast after an import; null when the dialog was cancelled. */
export function importOutcome(result: ImportResult | null, accountName: string | undefined, { t, language }: I18n): ToastSpec | null {
  if (!result) return { tone: 'error', title: t('settings.importDesktop') };
  if (result.files === 0) return null;
  if (result.problems.length) {
    return {
      tone: 'warning',
      title: t('settings.importProblems'),
      description: result.problems.map((p) => importProblemText(p, t(importProblemKey(p.code)))).join(' · '),
    };
  }
  const n = (count: number) => ({ n: formatCount(count, language) });
  let description = t(countedKey('settings.importAdded', result.added), n(result.added));
  if (result.skipped > 0) description += ` · ${t(countedKey('settings.importSkipped', result.skipped), n(result.skipped))}`;
  if (result.boxes > 0) description += ` · ${t(countedKey('settings.importBoxes', result.boxes), n(result.boxes))}`;
  if (accountName) description += ` — ${accountName}`;
  return result.added > 0
    ? { tone: 'success', title: t('settings.importDone'), description }
    : { tone: 'warning', title: t('settings.importNothing'), description };
}

export function restoreProblemToast(problem: BackupProblem, fileName: string, t: Translate): ToastSpec {
  const key =
    problem === 'newer-version' ? 'settings.restoreNewer' : problem === 'unreadable-records' ? 'settings.restoreUnreadable' : 'settings.restoreNotBackup';
  return { tone: 'error', title: t(key), description: fileName };
}

// The shell's refusals while it reads the picked backup, by the code before the first ":".
const restoreFailureKeys: ReadonlyMap<string, string> = new Map([['too-big', 'settings.restoreTooBig']]);

/** The toast after a restore that failed: a refusal the shell names, in the user's words; any other failure as such. */
export function restoreFailedToast(error: unknown, t: Translate): ToastSpec {
  const text = typeof error === 'string' ? error : error instanceof Error ? error.message : '';
  const colon = text.indexOf(':');
  const key = colon > 0 ? restoreFailureKeys.get(text.slice(0, colon)) : undefined;
  return { tone: 'error', title: t(key ?? 'settings.restoreFailed') };
}

export function restoredToast(counts: { messages: number; accounts: number; cached: number }, { t, language }: I18n): ToastSpec {
  const count = (n: number) => formatCount(n, language);
  const description =
    t('settings.restoreCounts', { messages: count(counts.messages), accounts: count(counts.accounts) }) +
    (counts.cached > 0 ? ` · ${t(countedKey('settings.restoreCached', counts.cached), { n: count(counts.cached) })}` : '');
  return { tone: 'success', title: t('settings.restoreDone'), description };
}
