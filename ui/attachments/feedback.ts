// What the user is told after an attachment was opened, saved, revealed or scanned.
import { revealInFolder } from '../bridge/bridge';
import { scanEngineLabels } from '../model/boxes';
import { showToast } from '../store/port';
import type { OpenStatus, RevealAnswer, SaveAnswer, ScanOutcome } from './files';

type T = (key: string, vars?: Record<string, string | number>) => string;

function revealAction(path: string, t: T, desktop: boolean) {
  return desktop ? { label: t('security.revealItem'), run: () => void revealInFolder(path) } : undefined;
}

export function toastOpened(status: OpenStatus | 'error', t: T): void {
  if (status === 'opened') showToast({ tone: 'success', title: t('security.opened'), description: t('security.openedHint') });
  else if (status === 'guarded') showToast({ tone: 'error', title: t('security.gate'), description: t('security.noBytesHint') });
  else if (status === 'kept') showToast({ tone: 'info', title: t('security.kept'), description: t('security.keptHint') });
  else if (status === 'no-bytes') showToast({ tone: 'error', title: t('security.noBytes'), description: t('security.noBytesHint') });
  else showToast({ tone: 'error', title: t('security.openedFailed'), description: t('security.keptHint') });
}

export function toastRevealed(answer: RevealAnswer, t: T, desktop: boolean): void {
  if (answer.status === 'revealed') {
    showToast({ tone: 'success', title: t('security.revealed'), description: answer.path, action: revealAction(answer.path, t, desktop) });
  } else if (answer.status === 'saved') {
    showToast({ tone: 'success', title: t('security.saved'), description: t('security.savedWhere', { path: answer.path }) });
  } else {
    showToast({ tone: 'error', title: t('security.noBytes'), description: t('security.noBytesHint') });
  }
}

export function toastSavedAs(answer: SaveAnswer, t: T, desktop: boolean): void {
  if (answer.status === 'cancelled') return;
  if (answer.status === 'saved') {
    showToast({
      tone: 'success',
      title: t('security.saved'),
      description: t('security.savedWhere', { path: answer.path }),
      action: revealAction(answer.path, t, desktop),
    });
  } else if (answer.status === 'no-bytes') {
    showToast({ tone: 'error', title: t('security.noBytes'), description: t('security.noBytesHint') });
  } else {
    showToast({ tone: 'error', title: t('security.saveFailed'), description: answer.reason });
  }
}

/** A scan that could not decide says why, in the engine's or the back end's own words. */
export function toastScanned(outcome: ScanOutcome, t: T): void {
  if (outcome.status === 'no-bytes') {
    showToast({ tone: 'error', title: t('security.noBytes'), description: outcome.reason || t('security.noBytesHint') });
    return;
  }
  if (outcome.status === 'unavailable') {
    showToast({ tone: 'error', title: t('security.scan.failed'), description: t('menu.reasonNoDesktop') });
    return;
  }
  if (outcome.status === 'failed') {
    showToast({ tone: 'error', title: t('security.scan.failed'), description: outcome.reason || t('settings.scanEngine.none') });
    return;
  }
  const { verdict } = outcome;
  if (verdict.level === 'threat') {
    showToast({ tone: 'error', title: t('security.scan.threat', { name: verdict.threat || '—' }) });
  } else if (verdict.level === 'unknown') {
    showToast({ tone: 'error', title: t('security.scan.failed'), description: t('security.scan.unchecked', { detail: verdict.detail || '—' }) });
  } else {
    showToast({ tone: 'success', title: t('security.scan.clean'), description: scanEngineLabels[verdict.engine] ?? '—' });
  }
}
