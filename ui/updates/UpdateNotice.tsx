// The main window's notice of a published version: shown once per version, following the store.
import { useEffect, useRef, useState } from 'react';
import { X } from 'lucide-react';
import { Button } from '../components/controls';
import { useI18n } from '../i18n';
import { mailStore } from '../store/port';
import { UpdateProgress } from './UpdateProgress';
import { updateStore, useUpdates } from './updateStore';
import './updates.css';

function scrollToUpdatesGroup() {
  const started = performance.now();
  const look = () => {
    const group = document.querySelector('[data-updates-group]');
    if (group) group.scrollIntoView({ behavior: 'smooth', block: 'start' });
    else if (performance.now() - started < 1500) requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

export function UpdateNoticeBody({ onSeeChanges }: { onSeeChanges(): void }) {
  const { t } = useI18n();
  const phase = useUpdates((s) => s.phase);
  const next = useUpdates((s) => s.next);
  const error = useUpdates((s) => s.error);
  const install = () => void updateStore.getState().install();
  let rest;
  if (phase === 'downloading' || phase === 'installing') {
    rest = (
      <>
        <p>{t(phase === 'downloading' ? 'updates.downloading' : 'updates.installing')}</p>
        <UpdateProgress />
      </>
    );
  } else if (phase === 'installed') {
    rest = <p>{t('updates.installed')}</p>;
  } else if (phase === 'error') {
    rest = (
      <>
        <p className="update-error">{t(error ?? 'updates.error.unknown')}</p>
        <Button variant="primary" size="sm" onClick={install}>
          {t('updates.downloadApply')}
        </Button>
      </>
    );
  } else {
    rest = (
      <div className="update-notice__actions">
        <Button variant="primary" size="sm" onClick={install}>
          {t('updates.downloadApply')}
        </Button>
        {next?.notes && (
          <Button variant="ghost" size="sm" onClick={onSeeChanges}>
            {t('updates.seeChanges')}
          </Button>
        )}
      </div>
    );
  }
  return (
    <div className="update-notice__body">
      <p>{t('updates.availableBody', { version: next?.version ?? '' })}</p>
      {rest}
    </div>
  );
}

export function UpdateNotice() {
  const { t } = useI18n();
  const phase = useUpdates((s) => s.phase);
  const version = useUpdates((s) => s.next?.version ?? null);
  const announced = useRef(new Set<string>());
  const [shown, setShown] = useState<string | null>(null);

  useEffect(() => {
    if (phase !== 'available' || !version || announced.current.has(version)) return;
    announced.current.add(version);
    if (mailStore.getState().page !== 'settings') setShown(version);
  }, [phase, version]);

  if (!shown) return null;
  const close = () => setShown(null);
  return (
    <aside className="update-notice" role="status" data-toast-id="pelmora-update" data-update-notice>
      <header>
        <strong>{t('updates.available')}</strong>
        <button type="button" className="update-notice__close" aria-label={t('common.close')} onClick={close}>
          <X size={14} aria-hidden="true" />
        </button>
      </header>
      <UpdateNoticeBody
        onSeeChanges={() => {
          mailStore.getState().openSettings('welcome');
          close();
          scrollToUpdatesGroup();
        }}
      />
    </aside>
  );
}
