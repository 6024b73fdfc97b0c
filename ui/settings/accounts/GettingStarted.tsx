import { Mail } from 'lucide-react';
import { useTexts } from '../port';
import { AccountGuide } from './AccountGuide';
import './accounts.css';

/** In place of the empty desk while no account exists: how to connect one, and the button that starts it. */
export function GettingStarted(props: { onAdd(): void }) {
  const { t } = useTexts();
  return (
    <section className="acct-start" data-getting-started>
      <Mail size={28} aria-hidden="true" />
      <h2>{t('guide.title')}</h2>
      <p className="acct-note">{t('settings.accountsNone')}</p>
      <AccountGuide onAdd={props.onAdd} />
    </section>
  );
}
