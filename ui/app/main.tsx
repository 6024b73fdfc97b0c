import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Root } from './Root';
import { saveBeforeQuit } from './quitSave';
import { startStore } from './startStore';
import { browserEnv } from './storeEnv';
import { resumeQuietNotices } from './quietResume';
import { provideStoreEnv } from '../store/port';
import { windowRole } from '../shared/routes';
import './styles.css';
import '../theme';
import { ThemeProvider } from '../theme/ThemeProvider';

provideStoreEnv(browserEnv);
if (windowRole(window.location.search) === 'main') resumeQuietNotices();
// The mailbox loads while React draws its first frame.
void startStore();
saveBeforeQuit();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ThemeProvider>
      <Root />
    </ThemeProvider>
  </StrictMode>,
);
