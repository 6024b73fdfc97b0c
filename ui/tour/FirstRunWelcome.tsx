// The card a new mailbox greets its user with, once, in the main window.
import { useEffect, useRef, useState } from 'react';
import { isDesktop } from '../bridge/bridge';
import { Button } from '../components/controls';
import { useI18n } from '../i18n';
import { mailStore, useMailStore } from '../store/port';
import { normalizeTourDone, openingState } from './chapters';
import { tourContextOf, tourStore } from './tourStore';
import './tour.css';

const logo =
  'data:image/svg+xml,' +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" fill="none"><rect width="32" height="32" rx="8" fill="#1d2433"/><rect x="6" y="9" width="20" height="14" rx="2.5" stroke="#fffdf8" stroke-width="2"/><path d="M7 11l9 6.5 9-6.5" stroke="#fffdf8" stroke-width="2" stroke-linejoin="round"/><path d="M10 20h5" stroke="#c7362f" stroke-width="2.4" stroke-linecap="round"/></svg>',
  );

const welcomeSwitch = () => (window as { __pelmoraWelcome?: unknown }).__pelmoraWelcome === 'auto';

export function FirstRunWelcome() {
  const { t } = useI18n();
  const ready = useMailStore((s) => s.ready);
  const seen = useMailStore((s) => s.mailbox?.settings.welcomeSeen === true);
  const tourEnabled = useMailStore((s) => s.mailbox?.settings.tourEnabled !== false);
  const [dismissed, setDismissed] = useState(false);
  const first = useRef<HTMLButtonElement>(null);

  // Showing it again from the settings sets welcomeSeen false: the card comes back.
  useEffect(() => {
    if (!seen) setDismissed(false);
  }, [seen]);

  const shown = ready && !dismissed && (welcomeSwitch() || (!seen && isDesktop()));

  useEffect(() => {
    if (!shown) return;
    first.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      finish();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [shown]);

  if (!shown) return null;

  function finish() {
    setDismissed(true);
    mailStore.getState().setSettings({ welcomeSeen: true });
  }
  const takeTour = () => {
    finish();
    const mailbox = mailStore.getState().mailbox;
    const pending = openingState(normalizeTourDone(mailbox?.settings.tourDone), tourContextOf(mailbox));
    if (pending) tourStore.getState().open(pending.chapter);
    else tourStore.getState().restart();
  };

  return (
    <div className="first-run" data-first-run>
      <div className="first-run__card" role="dialog" aria-modal="true" aria-labelledby="first-run-title">
        <img className="first-run__logo" src={logo} alt={t('app.name')} width={56} height={56} />
        <p className="first-run__eyebrow">{t('firstRun.eyebrow')}</p>
        <h1 id="first-run-title">{t('firstRun.title')}</h1>
        <p>{t('firstRun.thanks')}</p>
        <p>{t('firstRun.body')}</p>
        <div className="first-run__actions">
          <Button ref={tourEnabled ? undefined : first} variant={tourEnabled ? 'outline' : 'primary'} onClick={finish} data-first-run-start>
            {t('firstRun.start')}
          </Button>
          {tourEnabled && (
            <Button ref={first} variant="primary" onClick={takeTour} data-first-run-tour>
              {t('firstRun.tour')}
            </Button>
          )}
        </div>
        <p className="first-run__foot">{t('firstRun.foot')}</p>
      </div>
    </div>
  );
}
