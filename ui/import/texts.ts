// How the import screen words its progress and the files that gave nothing.
import { countedKey, translate, type Language } from '../i18n/lookup';
import { formatCount } from '../i18n/text';
import type { ImportProgress } from './types';

const problemKeys: Readonly<Record<string, string>> = {
  empty: 'settings.importProblem.empty',
  unreadable: 'settings.importProblem.unreadable',
  'not-a-message': 'settings.importProblem.notAMessage',
  'unknown-format': 'settings.importProblem.unknownFormat',
  'old-pst': 'settings.importProblem.oldPst',
  'too-big': 'settings.importProblem.tooBig',
};

export function importProblemKey(code: string): string {
  return problemKeys[code] ?? 'settings.importProblem.unreadable';
}

export function importProgressText(progress: ImportProgress, language: Language): string {
  const read = formatCount(progress.read, language);
  return progress.total === null
    ? translate(language, countedKey('settings.importProgress', progress.read), { file: progress.file, read })
    : translate(language, countedKey('settings.importProgressTotal', progress.total), {
        file: progress.file,
        read,
        total: formatCount(progress.total, language),
      });
}

/** The file, its problem's text, and the detail when it says more than the file's name. */
export function importProblemText(problem: { file: string; detail: string }, text: string): string {
  const detail = problem.detail.trim();
  return detail && detail.toLowerCase() !== problem.file.trim().toLowerCase() ? `${problem.file}: ${text} · ${problem.detail}` : `${problem.file}: ${text}`;
}
