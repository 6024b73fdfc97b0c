import { ExternalLink } from 'lucide-react';
import { openExternalUrl } from '../../bridge/bridge';
import { Button } from '../../components/controls';
import { useTexts } from '../port';

const GENERATE = 'https://myaccount.google.com/apppasswords';
const TWO_STEP = 'https://myaccount.google.com/signinoptions/two-step-verification';

/** How to get a Google app password. */
export function AppPasswordSteps() {
  const { t } = useTexts();
  return (
    <section className="acct-steps" data-app-password-steps>
      <header className="acct-steps__head">
        <strong>{t('account.appPassword.title')}</strong>
        <span className="acct-badge">{t('account.appPassword.requires')}</span>
      </header>
      <p>{t('account.appPassword.body')}</p>
      <ol>
        {[1, 2, 3].map((n) => (
          <li key={n}>{t(`account.appPassword.step${n}`)}</li>
        ))}
      </ol>
      <div className="acct-row-buttons">
        <Button size="sm" variant="outline" onClick={() => void openExternalUrl(GENERATE)}>
          <ExternalLink size={14} /> {t('account.appPassword.generate')}
        </Button>
        <Button size="sm" variant="ghost" onClick={() => void openExternalUrl(TWO_STEP)}>
          <ExternalLink size={14} /> {t('account.appPassword.twoStep')}
        </Button>
      </div>
      <p className="acct-note">{t('account.appPassword.keep')}</p>
    </section>
  );
}
