// Who drew the animated pictures, with a link to their page opened in the system browser.
import { openExternalUrl } from '../../bridge/bridge';
import { SettingsGroup, SettingsRow } from '../frame/layout';
import { useTexts } from '../port';
import { credits, shownLink } from './credits';
import './welcome.css';

export function CreditsGroup() {
  const { t, language } = useTexts();
  return (
    <SettingsGroup label={t('settings.welcomeCredits')} hint={t('settings.welcomeCreditsHint')}>
      {credits.map((credit) => (
        <SettingsRow
          key={credit.picture}
          label={language === 'es' ? credit.title.es : credit.title.en}
          hint={`${t('settings.welcomeCreditsBy')} ${credit.author}`}
        >
          <a
            className="welcome-credit__link"
            href={credit.url}
            onClick={(e) => {
              e.preventDefault();
              void openExternalUrl(credit.url);
            }}
          >
            {shownLink(credit.url)}
          </a>
        </SettingsRow>
      ))}
    </SettingsGroup>
  );
}
