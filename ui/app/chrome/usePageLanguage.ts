import { useEffect } from 'react';
import { setPageLanguage } from '../../bridge/bridge';
import { useTexts } from '../../views/port';

/** WebKitGTK draws date and time fields in the process's locale unless told the page's language. */
export function usePageLanguage() {
  const { language } = useTexts();
  useEffect(() => {
    void setPageLanguage(language).catch(() => undefined);
  }, [language]);
}
