import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Root } from './Root';
import { startStore } from './startStore';
import { preloadMainApp } from './mainFrame';
import { windowRole } from './routes';
import './styles.css';
import '../theme';
import { ThemeProvider } from '../theme/ThemeProvider';

// The mailbox loads while React draws its first frame and the main frame's file comes.
void startStore();
if (windowRole(window.location.search) === 'main') preloadMainApp();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ThemeProvider>
      <Root />
    </ThemeProvider>
  </StrictMode>,
);
